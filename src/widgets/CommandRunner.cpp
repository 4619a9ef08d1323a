#include "widgets/CommandRunner.h"

#include "data/DbError.h"
#include "data/TextUtils.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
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
    } catch (const DbConnectionError &e) {
        // The server is away: its own sentence says what to do.
        text = ErrorBoxText(e.sentence(), e.message());
    } catch (const DbError &e) {
        text = ErrorBoxText(sentence.isEmpty() ? QStringLiteral("Ошибка при работе с базой данных.")
                                               : sentence,
                            e.message());
    } catch (const AppError &e) {
        // A message of a library or a server (English) is only the detail.
        const QString message = e.message();
        const bool own = std::any_of(message.begin(), message.end(),
                                     [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
        text = sentence.isEmpty() && !own
                   ? ErrorBoxText(QStringLiteral("Операция не выполнена."),
                                  e.detail().isEmpty() ? e.message()
                                                       : e.message() + QLatin1Char(' ') + e.detail())
               : sentence.isEmpty()
                   ? ErrorBoxText(e.message(), e.detail())
                   : ErrorBoxText(sentence, e.detail().isEmpty()
                                                ? e.message()
                                                : e.message() + QLatin1Char(' ') + e.detail());
    } catch (const std::exception &e) {
        text = ErrorBoxText(sentence.isEmpty() ? QStringLiteral("Операция не выполнена.") : sentence,
                            QString::fromLocal8Bit(e.what()));
    }
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical,
                    caption.isEmpty() ? QStringLiteral("Ошибка") : caption, text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
    return false;
}
