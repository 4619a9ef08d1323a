#pragma once

#include "modules/ui/CustPlug.h"
#include "webbank/VrlService.h"

#include <QTextBrowser>

class QAction;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTabWidget;

// A page of the bank shown from its HTML text: nothing is fetched (no
// address, no remote or local pictures), links do not navigate, and there
// is no context menu.
class VrlPageView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit VrlPageView(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
};

// The internet-bank module (catalogue code 185): connection with the access
// key, the account information page, the statement page and the statement
// downloads.
class TpiVireline : public TCustomPlugin
{
    Q_OBJECT
public:
    TpiVireline();

    void PrepareModule() override;

    void bConnectClick();
    void bOpenKeyClick();
    void bNewKeyClick();
    void LoadAccountsPage();  // bRefresh1
    void LoadStatementPage(); // dxButton1
    void mRefreshClick();     // F5: what fits the active tab
    void N3Click();           // the VPN step again
    void bStmtPeserverClick();
    void bStmtXlsClick();
    void bStmt1cClick();
    void PrintPage(VrlPageView *browser);

    bool connected() const { return m_connection.connected(); }

private:
    QWidget *buildConnectTab();
    QWidget *buildAccountsTab();
    QWidget *buildStatementTab();
    QString statementRequest() const;
    QString chooseKeyFile(const QString &preset);
    // Fetches a statement for a download; empty on an error (already shown).
    QString fetchStatement(VrlOperation operation);
    void saveStatement(const QString &text, const QString &fileName, const QString &filter,
                       const QString &suffix, const QString &folder);

    QTabWidget *m_pages;
    QWidget *m_tabs[3];
    VrlPageView *m_browser1;
    VrlPageView *m_browser2;
    QComboBox *m_account;
    QDateEdit *m_date1;
    QDateEdit *m_date2;
    VirelineConnection m_connection;
};
