#pragma once

#include <QString>

// Writers of the generated seed scripts of an installation: plain SQLite
// INSERT statements, UTF-8. Each throws std::runtime_error naming the file
// that could not be read or written.

// Currency (Num, Chr, Name) from the ISO 4217 list of the iso-codes package
// with Russian names from its translation catalogue, plus the rouble's
// account code 810 "RUR".
void writeCurrencies(const QString &isoJson, const QString &ruCatalogue, const QString &outPath);

// OK025 (ICode, Name, Alpha3) from the ISO 3166-1 list with Russian short
// names.
void writeCountries(const QString &isoJson, const QString &ruCatalogue, const QString &outPath);

// Gallery (Name, DATA): one PNG per line "NAME = relative/path.png" of the
// list, read from the icon folder and scaled to 16 x 16; "-" stands for a
// blank (transparent) picture. Names are stored upper-cased.
void writeGallery(const QString &pictureList, const QString &iconFolder, const QString &outPath);
