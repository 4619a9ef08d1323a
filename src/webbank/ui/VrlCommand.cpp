#include "webbank/ui/VrlCommand.h"

#include "data/AppError.h"

#include <QApplication>
#include <QMessageBox>

bool RunVrlCommand(QWidget *parent, const std::function<void()> &command)
{
    struct BusyCursor
    {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    };
    QString text;
    try {
        BusyCursor busy;
        command();
        return true;
    } catch (const AppError &e) {
        text = e.message();
        if (!e.detail().isEmpty())
            text += QStringLiteral("\n\nПодробности: ") + e.detail();
    }
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("VrlErrorBox"));
    box.exec();
    return false;
}
