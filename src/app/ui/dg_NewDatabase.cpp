/*
 * Collects a file path, an administrator name and a password entered twice, then creates the
 * database. accept() asks problem() for the first thing wrong, warns about it and puts the focus
 * on that field; only when nothing is wrong does it run CreateInstallation through RunCommand. The
 * dialog closes only when that command reports success. The path is shown with native separators,
 * and Database() returns it with "/" separators.
 */
#include "app/ui/dg_NewDatabase.h"
#include "widgets/dg_Tablo.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "widgets/CommandRunner.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {
// One caption is shared by the window title, the warnings, the file dialog and the RunCommand
// error box.
const QString kCaption = QStringLiteral("Создать новую базу");
} // namespace

TdgNewDatabase::TdgNewDatabase(const QString &path, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgNewDatabase"));
    setWindowTitle(kCaption);
    edPath = new QLineEdit(QDir::toNativeSeparators(path), this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setMinimumWidth(360);
    auto *browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("bBrowse"));
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(QStringLiteral("Выбрать файл"));
    connect(browse, &QToolButton::clicked, this, &TdgNewDatabase::choosePath);
    // The administrator name starts as "Admin", like the default user in the login dialog.
    edAdmin = new QLineEdit(QStringLiteral("Admin"), this);
    edAdmin->setObjectName(QStringLiteral("edAdmin"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword2 = new QLineEdit(this);
    edPassword2->setObjectName(QStringLiteral("edPassword2"));
    edPassword2->setEchoMode(QLineEdit::Password);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Файл базы данных:"), pathRow);
    form->addRow(QStringLiteral("Администратор:"), edAdmin);
    form->addRow(QStringLiteral("Пароль:"), edPassword);
    form->addRow(QStringLiteral("Пароль еще раз:"), edPassword2);

    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The path and the administrator already hold values, so the first thing to type is the
    // password.
    edPassword->setFocus();
}

QString TdgNewDatabase::Database() const
{
    // The text is trimmed and given "/" separators, so the exists() checks and the callers always
    // see the same form.
    return QDir::fromNativeSeparators(edPath->text().trimmed());
}

QString TdgNewDatabase::AdminName() const
{
    return edAdmin->text().trimmed();
}

QString TdgNewDatabase::Password() const
{
    return edPassword->text();
}

void TdgNewDatabase::choosePath()
{
    const QFileInfo current(Database());
    FileDialog dialog(this, kCaption, current.absolutePath());
    // Save mode lets the user name a file that does not exist yet. The dialog starts in the folder
    // of the path already typed.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setChoosesDatabase(true);
    dialog.setNameFilter(QStringLiteral("Базы данных (*.db)"));
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.selectFile(current.fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edPath->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

// Before each group of checks, *field is set to the field those checks concern, so on return it
// points at the field of the first failure. For example, an empty administrator name leaves
// edAdmin there. When nothing is wrong, it is left at edPassword2. The password is not trimmed,
// unlike the path and the name.
QString TdgNewDatabase::problem(QWidget **field) const
{
    *field = edPath;
    if (Database().isEmpty())
        return QStringLiteral("Укажите файл базы данных.");
    if (QFileInfo::exists(Database()))
        return QStringLiteral("Файл %1 уже существует. Выберите другое имя или откройте "
                              "эту базу в окне входа.")
            .arg(QDir::toNativeSeparators(Database()));
    *field = edAdmin;
    if (AdminName().isEmpty())
        return QStringLiteral("Введите имя администратора.");
    *field = edPassword;
    if (Password().isEmpty())
        return QStringLiteral("Введите пароль администратора.");
    if (!IsPasswordEncodable(Password()))
        return QStringLiteral("Пароль может содержать русские и латинские буквы, цифры и знаки.");
    *field = edPassword2;
    // The repeat is compared exactly, so a stray space in either field counts as a mismatch.
    if (edPassword2->text() != Password())
        return QStringLiteral("Пароли не совпадают. Введите пароль еще раз.");
    return QString();
}

void TdgNewDatabase::accept()
{
    QWidget *field = nullptr;
    const QString wrong = problem(&field);
    if (!wrong.isEmpty()) {
        QMessageBox::warning(this, kCaption, wrong);
        // This is never null here, because problem() sets field before it can return any text.
        field->setFocus();
        return;
    }
    // If creation fails, the dialog stays open with every entry intact for another try.
    if (RunCommand(
            this,
            [this] { CreateInstallation(Database(), AdminName(), Password(), DefaultSeedFolders()); },
            QStringLiteral("База данных не создана."), kCaption))
        QDialog::accept();
}
