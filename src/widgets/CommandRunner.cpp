#include "widgets/CommandRunner.h"

#include "data/ErrorText.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>

namespace {

// While an hourglass is up, a modal window that a command opens (a question,
// a dialog, the error box) shows the ordinary arrow, and the hourglass comes
// back when it closes.
class ModalArrow : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || !widget->isModal())
            return false;
        if (event->type() == QEvent::Show && !m_lifted.contains(widget)) {
            m_lifted.append(widget);
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        } else if (event->type() == QEvent::Hide && m_lifted.removeOne(widget)) {
            QApplication::restoreOverrideCursor();
        }
        return false;
    }

    ~ModalArrow() override
    {
        // Windows still open, or gone without a hide, keep no cursor of ours.
        for (qsizetype i = 0; i < m_lifted.size(); ++i)
            QApplication::restoreOverrideCursor();
    }

private:
    QList<QPointer<QWidget>> m_lifted;
};

std::unique_ptr<ModalArrow> g_modalArrow; // while any hourglass is up
int g_busyCount = 0;

} // namespace

BusyCursor::BusyCursor()
{
    if (g_busyCount++ == 0) {
        g_modalArrow = std::make_unique<ModalArrow>();
        qApp->installEventFilter(g_modalArrow.get());
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    restore();
}

void BusyCursor::restore()
{
    if (!m_active)
        return;
    m_active = false;
    QApplication::restoreOverrideCursor();
    if (--g_busyCount == 0)
        g_modalArrow.reset();
}

bool RunCommand(QWidget *parent, const std::function<void()> &command, const QString &sentence,
                const QString &caption, CommandCursor cursor)
{
    QString text;
    try {
        std::optional<BusyCursor> busy;
        if (cursor == CommandCursor::Busy)
            busy.emplace();
        command();
        return true;
    } catch (const std::exception &e) {
        text = ErrorText(e, sentence, QStringLiteral("Операция не выполнена."));
    }
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical,
                    caption.isEmpty() ? QStringLiteral("Ошибка") : caption, text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
    return false;
}
