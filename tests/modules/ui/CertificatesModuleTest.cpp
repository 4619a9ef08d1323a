// The certificate lists (modules 41 and 42) hosted in the main window
// offscreen: their forms, and sending the selected certificates.
#include "app/Installation.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/UserSettings.h"
#include "modules/ui/pi_Certificates.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class CertificatesModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Form settings saved under FORMS are removed first, so earlier runs cannot change what
        // the modules show.
        UserSettings().remove(QStringLiteral("FORMS"));
        // 1 and 2 new, 3 already sent (it has an icon).
        ExecSQL(
            QStringLiteral("INSERT INTO v138_spd (CLIENTNAME,Ps,TheDate,Status,IconName) VALUES "
                           "('ООО Ромашка','P1',#03/04/2024#,'Новый',NULL),"
                           "('ООО Ромашка','P2',#03/05/2024#,'Новый',NULL),"
                           "('ООО Ромашка','P3',#03/06/2024#,'Отправлен','SENT')"));
        // The settings pool and the module catalogue are loaded before the main form is built,
        // since OpenModule depends on them.
        LoadSettingsPool();
        InstallModuleCatalogue();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        // The form is destroyed before the module factory is cleared.
        m_form.reset();
        SetModuleFactory({});
    }

    TestInstallation m_installation{DefaultSeedFolders()};
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(CertificatesModule, EachKindPrintsWithItsFormAndSendsTheSelectedOnes)
{
    // Module 41 opens as a TpiV138 named TpiV138_svo that prints with template 243.
    m_form->OpenModule(41, QStringLiteral("Сведения о вал операциях"));
    auto *svo = qobject_cast<TpiV138 *>(m_form->CurrentModule());
    ASSERT_NE(svo, nullptr);
    EXPECT_EQ(svo->objectName(), QStringLiteral("TpiV138_svo"));
    EXPECT_EQ(svo->PrintTemplateName, QStringLiteral("243"));
    // Send stays disabled while the list is empty.
    EXPECT_FALSE(svo->action("bSend")->isEnabled()); // an empty list
    m_form->CloseModule();

    m_form->OpenModule(42, QStringLiteral("Справки о подтв документах"));
    auto *spd = qobject_cast<TpiV138 *>(m_form->CurrentModule());
    ASSERT_NE(spd, nullptr);
    EXPECT_EQ(spd->PrintTemplateName, QStringLiteral("244"));
    // Ticking the start-date box and setting March brings all three inserted rows into the list.
    spd->chDateBeg()->click();
    spd->calDateBeg()->setDate(QDate(2024, 3, 1));
    spd->calDateEnd()->setDate(QDate(2024, 3, 31));
    ASSERT_EQ(spd->Dataset()->rowCount(), 3);
    QItemSelectionModel *selection = spd->DataGrid()->selectionModel();
    // All three rows are selected, including P3, which has already been sent.
    for (int row = 0; row < 3; ++row)
        selection->select(spd->Dataset()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QAction *send = spd->action("bSend");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->toolTip(), QStringLiteral("На отправку"));
    // Only the two new certificates go to OutBox and change status; P3, which has an icon, keeps
    // Отправлен.
    send->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE MsgType='v138_spd'")), 2);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spd WHERE Status='На отправку'")),
              2);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Status FROM v138_spd WHERE Ps='P3'")),
              QStringLiteral("Отправлен"));
}

} // namespace
