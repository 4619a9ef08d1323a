/*
 * Edits one row of the Users table. The base dialog loads the row by ID and binds the name and the
 * two rights check boxes to their columns. The password button puts only a digest into the
 * Password column, after two masked entries agree, and the record is stored with OK. Before
 * saving, CheckBeforeSave refuses an empty name or a name another user already has, and sends
 * focus back to the name field.
 */
#include "documents/ui/pd_Users.h"

#include "app/MainData.h"
#include "app/UserNames.h"
#include "widgets/CommandRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Returns false when the user cancels, leaving password unchanged. An empty entry accepted with OK
// returns true with an empty password.
bool askPassword(QWidget *parent, const QString &question, QString &password)
{
    bool ok = false;
    // The password is typed masked: it is never shown.
    const QString text = QInputDialog::getText(parent, QStringLiteral("Пароль пользователя"),
                                               question, QLineEdit::Password, QString(), &ok);
    if (ok)
        password = text;
    return ok;
}

} // namespace

TpdUsers::TpdUsers(QWidget *parent)
    : TCustomDataDlg(QStringLiteral("SELECT * FROM [Users] WHERE [ID]=:ID"), parent)
{
    setObjectName(QStringLiteral("TpdUsers"));
    setWindowTitle(QStringLiteral("Настройка пользователя"));
    edName = new QLineEdit(panControls);
    edName->setObjectName(QStringLiteral("edName"));
    bPassword = new QPushButton(QStringLiteral("Пароль"), panControls);
    bPassword->setObjectName(QStringLiteral("bPassword"));
    bPassword->setAutoDefault(false);
    cbPost = new QCheckBox(QStringLiteral("доступ к отправке и приему почты"), panControls);
    cbPost->setObjectName(QStringLiteral("acPost"));
    cbSettings =
        new QCheckBox(QStringLiteral("доступ к настройкам и специальным операциям"), panControls);
    cbSettings->setObjectName(QStringLiteral("acSettings"));
    auto *form = new QFormLayout(panControls);
    form->addRow(QStringLiteral("Наименование пользователя"), edName);
    form->addRow(QString(), bPassword);
    form->addRow(QString(), cbPost);
    form->addRow(QString(), cbSettings);
    bind(edName, QStringLiteral("Name"));
    bind(cbPost, QStringLiteral("acPost"));
    bind(cbSettings, QStringLiteral("acSettings"));
    connect(bPassword, &QPushButton::clicked, this, CommandSlot(this, &TpdUsers::bPasswordClick));
    setMinimumWidth(420);
}

void TpdUsers::bPasswordClick()
{
    // Outside editing the button does nothing, so no value is set on a dataset that is not being
    // edited.
    if (!Dataset().isEditing())
        return;
    const auto ask = [this](const QString &question, QString &password) {
        return askPassword(this, question, password);
    };
    QString first;
    QString second;
    // The second prompt appears only after the first succeeds. Cancelling either one leaves the
    // stored digest as it was.
    if (!ask(QStringLiteral("Введите новый пароль пользователя"), first) ||
        !ask(QStringLiteral("Повторно введите новый пароль пользователя"), second))
        return;
    // On a mismatch a warning is shown and nothing changes; the user starts over with the button.
    if (first != second) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Введенные пароли не совпадают\nПопробуйте еще раз"));
        return;
    }
    // Only the digest of the typed text reaches the record.
    Dataset().setValue(QStringLiteral("Password"), PasswordDigest(first));
}

bool TpdUsers::CheckBeforeSave()
{
    // Trimmed, so a name of only spaces counts as empty, and " admin " is checked as "admin"
    // against the other users.
    const QString name = edName->text().trimmed();
    QString refusal;
    // An empty name is refused before taken names are looked up; CurrentID is passed along with
    // the name for that lookup.
    if (name.isEmpty())
        refusal = QStringLiteral("Введите наименование пользователя.");
    else if (UserNameTaken(name, CurrentID))
        refusal = QStringLiteral("Пользователь \"%1\" уже есть в списке.\n"
                                 "Введите другое наименование.")
                      .arg(name);
    if (refusal.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, windowTitle(), refusal, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("UserNameRefused"));
    box.exec();
    // Focus goes back to the name for correction, and false refuses the save.
    edName->setFocus();
    return false;
}
