#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh installation database in a temporary folder, made from the schema
// and the given seed folders (see CreateInstallation), opened as the
// program's connection and logged in as "Admin" (password "secret", both
// rights). Closed and removed when the object goes.
class TestInstallation
{
public:
    explicit TestInstallation(const QStringList &seedFolders = {});
    ~TestInstallation();
    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The path of a fixture under tests/data.
QString testDataPath(const QString &relative);
