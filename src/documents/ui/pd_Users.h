#pragma once

#include "documents/ui/CustDDlg.h"

class QCheckBox;
class QLineEdit;

// A user of the program: name, password digest and rights.
class TpdUsers : public TCustomDataDlg
{
    Q_OBJECT
public:
    explicit TpdUsers(QWidget *parent = nullptr);

    // Asks for the new password twice; on agreement the record takes its
    // digest (stored with OK).
    void bPasswordClick();

    QLineEdit *edName;
    QPushButton *bPassword;
    QCheckBox *cbPost;
    QCheckBox *cbSettings;

protected:
    // A user needs a name no other user has.
    bool CheckBeforeSave() override;
};
