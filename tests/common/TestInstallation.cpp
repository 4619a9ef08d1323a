#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/DataPool.h"

TestInstallation::TestInstallation(const QStringList &seedFolders)
{
    m_path = m_dir.filePath(QStringLiteral("taliron.db"));
    CreateInstallation(m_path, QStringLiteral("Admin"), QStringLiteral("secret"), seedFolders);
    TData &data = TData::instance();
    data.OpenDatabase(m_path);
    data.login() = LoginState{};
    data.login().CurrentUser = QStringLiteral("Admin");
    data.login().CurrentPassword = QStringLiteral("secret");
    data.login().acPost = true;
    data.login().acSettings = true;
    DataPools().Clear();
}

TestInstallation::~TestInstallation()
{
    TData::instance().CloseDatabase();
    DataPools().Clear();
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(TALIRON_TEST_DATA_DIR "/") + relative;
}
