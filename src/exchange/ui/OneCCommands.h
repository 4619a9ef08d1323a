#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The documents module's exchange commands with accounting programs: import
// and export of the 1C exchange file and of the INI document file. Each asks
// for its files, runs the work under the busy cursor and shows the outcome
// (the summary notice of an import with its dropped documents, one
// error box for a failure). An import returns true when documents were
// added, an export when the file was written; the caller refreshes its list
// either way.

// "Импорт документов из формата 1c": several files from "1C.DEFAULTIMPORTDIR".
bool ImportFrom1C(QWidget *parent);
// The same for files already chosen: "Файл N из M" with Stop between files
// when there are several, then one summary box of every file's outcome. A
// Stop, or a file that stops or fails, ends the import; the files imported
// before it stay imported (each is a transaction of its own).
bool ImportFrom1CFiles(QWidget *parent, const QStringList &paths);

// "Экспорт документов  в формат 1с": the documents into a file the user names.
bool ExportTo1C(QWidget *parent, qint64 accountId, const QList<int> &documentIds);
bool ExportTo1CFile(QWidget *parent, const QString &path, qint64 accountId,
                    const QList<int> &documentIds);

// "Импорт документов": INI document files from "1C.DEFAULTIMPORTDIR".
bool ImportFromIni(QWidget *parent);
bool ImportFromIniFiles(QWidget *parent, const QStringList &paths);

// "Экспорт документов": the documents into an INI document file.
bool ExportToIni(QWidget *parent, const QList<int> &documentIds);
bool ExportToIniFile(QWidget *parent, const QString &path, const QList<int> &documentIds);
