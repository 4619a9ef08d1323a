#include "widgets/DateField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

TDateField::TDateField(QWidget *parent) : TDateField(QDate(2000, 1, 1), parent) {}

TDateField::TDateField(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The clicks land on the line inside the field.
    lineEdit()->installEventFilter(this);
}

void TDateField::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typed = text.size() == 1 && text[0].isPrint() &&
                       !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
    if (typed) {
        QLineEdit *line = lineEdit();
        if (line->hasSelectedText() && line->selectedText() == line->text()) {
            // The whole date selected: the typing starts from the day.
            setSelectedSection(sectionAt(0));
        } else {
            // The field selects the part it moved on to; a separator right
            // after a part's dot is that same move, not another.
            const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            if (QStringLiteral("./,-").contains(text[0]) && at > 0 &&
                line->text().at(at - 1) == QLatin1Char('.')) {
                event->accept();
                return;
            }
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool TDateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Once the line has placed its caret: a plain click (no text dragged
        // over) selects the part clicked.
        QTimer::singleShot(0, this, [this] { selectPartAtCaret(); });
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDateField::selectPartAtCaret()
{
    if (lineEdit()->hasSelectedText())
        return;
    const QDateTimeEdit::Section part = currentSection();
    if (part != NoSection)
        setSelectedSection(part);
}

bool TDateField::focusNextPrevChild(bool next)
{
    // QDateTimeEdit walks its parts with Tab; here Tab goes to the next field.
    return QWidget::focusNextPrevChild(next);
}
