/*
 * Runs a command under a wait cursor and turns any exception it throws into one modal error box.
 * RunCommand returns true only when the command returns normally. BusyCursor sets the override
 * cursor when built, and restore pops it only while m_active is set, then clears the flag so the
 * destructor does nothing after an explicit restore.
 */
#include "exchange/ui/CommandRunner.h"

#include "data/DbError.h"
#include "data/TextUtils.h"

#include <QApplication>
#include <QMessageBox>

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    restore();
}

void BusyCursor::restore()
{
    if (m_active)
        QApplication::restoreOverrideCursor();
    m_active = false;
}

bool RunCommand(QWidget *parent, const std::function<void()> &command, const QString &sentence,
                const QString &caption)
{
    QString text;
    try {
        // busy lives inside the try block, so the cursor is restored before any catch clause
        // builds the box.
        BusyCursor busy;
        command();
        return true;
    } catch (const DbError &e) {
        text = ErrorBoxText(sentence.isEmpty() ? QStringLiteral("Ошибка при работе с базой данных.")
                                               : sentence,
                            e.message());
    } catch (const AppError &e) {
        // With no sentence, the error's own message is the headline and its detail goes below it.
        // With a sentence, the message and the detail are joined by a blank to form the detail.
        text = sentence.isEmpty()
                   ? ErrorBoxText(e.message(), e.detail())
                   : ErrorBoxText(sentence, e.detail().isEmpty()
                                                ? e.message()
                                                : e.message() + QLatin1Char(' ') + e.detail());
    } catch (const std::exception &e) {
        text = ErrorBoxText(sentence.isEmpty() ? QStringLiteral("Операция не выполнена.") : sentence,
                            QString::fromLocal8Bit(e.what()));
    }
    // Lone carriage returns become line feeds so the box breaks lines where a text used CR.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical,
                    caption.isEmpty() ? QStringLiteral("Ошибка") : caption, text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
    return false;
}
