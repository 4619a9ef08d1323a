// The workstation program. Until the main window exists it shows a placeholder.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taliron"));
    QLabel label(QStringLiteral("Taliron ") + QStringLiteral(TALIRON_VERSION_TEXT));
    label.setObjectName(QStringLiteral("placeholder"));
    label.resize(400, 120);
    label.show();
    return QApplication::exec();
}
