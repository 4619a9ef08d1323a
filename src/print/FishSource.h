#pragma once

#include "data/AppError.h"
#include "print/FishFormat.h"

#include <QDir>
#include <QJsonObject>
#include <functional>

// The readable source form of a print template: a JSON document that mirrors
// the binary records one to one. Fields left out take their defaults (mostly 0),
// so hand-written forms stay short. Converting a template to source and back
// gives the same template, and so the same bytes.

// A source that cannot be compiled: what was wrong and where (a JSON path).
class FishSourceError : public AppError
{
public:
    FishSourceError(const QString &where, const QString &what);
};

// Called for every picture when writing the source form; returns the path to
// put into the source (the picture saved as a file), or an empty text to embed
// the bitmap as base64.
using FishPictureSink = std::function<QString(int number, const QByteArray &bmp)>;

QJsonObject FishTemplateToSource(const FishTemplate &fish, const FishPictureSink &pictures = {});

// Builds a template from its source form; picture paths are taken relative to
// baseDir (PNG and other images are stored as BMP, a BMP file as it is).
// Throws FishSourceError.
FishTemplate FishTemplateFromSource(const QJsonObject &source, const QDir &baseDir);

// The source as text, keys in the order of the records, short number lists on one line.
QByteArray FishSourceText(const QJsonObject &source);

// Parses source text; throws FishSourceError naming the line of a syntax error.
QJsonObject ParseFishSource(const QByteArray &text);

// The words of the font style bits 0 to 3 in the source form.
inline constexpr const char *kFishStyleWords[] = {"bold", "italic", "underline", "strikeout"};

// Converts an image to the BMP form the template stores (24 bits per pixel).
QByteArray FishImageToBmp(const QImage &image);
