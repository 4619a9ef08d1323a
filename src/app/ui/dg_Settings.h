#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

// The settings dialog: the client's and the bank's details, the transport
// login, the VPN options and the 1C folder, each control bound to its
// setting. OK stores every control; Cancel stores nothing but a 1C folder
// already chosen. The transport password is masked and shown only while its
// button is held; left unchanged, it keeps its stored (scrambled) form.
class TdgSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TdgSettings(QWidget *parent = nullptr);

    // Stores every control under its setting, in one transaction. Throws DbError.
    void SaveSettings();
    // Stores the default folder of 1C files at once and shows it.
    void SetImportFolder(const QString &folder);
    QTabWidget *pages() const { return m_pages; }

    void accept() override;

private:
    struct TextBinding
    {
        QLineEdit *edit;
        QString key;
    };
    struct FlagBinding
    {
        QCheckBox *box;
        QString key;
        bool defaultValue;
    };

    QWidget *createGeneralPage();
    QWidget *createServerPage();
    QWidget *createOtherPage();
    QWidget *create1cPage();
    QLineEdit *boundEdit(const char16_t *name, const QString &key);
    QCheckBox *boundBox(const char16_t *name, const QString &text, const QString &key,
                        bool defaultValue);
    void load();
    void chooseImportFolder();
    // The VPN buttons: the settings are stored first, then the command runs.
    void saveAndRun(void (*command)());
    void pingServer();

    QTabWidget *m_pages;
    QList<TextBinding> m_texts;
    QList<FlagBinding> m_flags;
    QComboBox *m_type = nullptr;
    QLineEdit *m_netpass = nullptr;
    QString m_storedNetpass; // the password as the settings give it, in clear
    QLineEdit *m_delay = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLabel *m_importDir = nullptr;
};
