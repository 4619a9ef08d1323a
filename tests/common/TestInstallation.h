#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh installation database in a temporary folder, made from the schema,
// opened as the program's connection and logged in as "Admin" (password
// "secret", both rights). Closed and removed when the object goes.
class TestInstallation
{
public:
    explicit TestInstallation(const QString &seedFolder = {});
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
