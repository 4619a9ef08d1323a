#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The user guide: Markdown chapters in one folder (docs/guide in the source
// tree, share/taliron/guide when installed), pictures of the windows under
// images/, written by the screenshot program.

// The folder of the guide: TALIRON_GUIDE_DIR when set, else the installed
// program's share/taliron/guide, else the source tree's docs/guide.
QString GuideFolder();

// The folders a picture named images/NAME.png is looked for in, in order: the
// guide's images folder, then the build tree's screenshots folder.
QStringList GuidePictureFolders();

// The file of the picture a page names as name: name beside the page, else
// its file name in GuidePictureFolders(); empty when there is none.
QString GuidePictureFile(const QString &pageFile, const QString &name);

// The Markdown of the page pageFile without the pictures whose file is missing
// (a build tree before `make screenshots`, an installation without pictures),
// so the page reads as text instead of showing broken pictures.
QString WithoutMissingPictures(const QString &markdown, const QString &pageFile);

// The start page of the guide (its table of contents).
QString GuideHomePage();

// The anchor a heading gets, as the Markdown hosts make it: lower case, every
// character that is not a letter, digit, blank, '-' or '_' dropped, blanks
// become '-'. Links between chapters use it ("exchange.md#код-из-sms").
QString HeadingAnchor(const QString &heading);

// Which part of the guide belongs to a window: its objectName -> "chapter.md"
// or "chapter.md#anchor". The first entry found walking up from the focused
// widget wins.
const QList<QPair<QString, QString>> &HelpTopics();
// The topic of one objectName; empty when it has none.
QString HelpTopicFor(const QString &objectName);
