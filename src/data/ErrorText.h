#pragma once

#include <QString>
#include <exception>

// The text of a failure as a box, a log line or the command line shows it:
// a Russian sentence, a blank line, "Подробности: " and the underlying text
// (ErrorBoxText). A lost connection to the database server says its own
// sentence. Else the sentence is `sentence` when given, with the error's
// message (and detail) under it; without one it is
// "Ошибка при работе с базой данных." for the engine's errors, the error's
// own message when the program wrote it (Russian), and `fallback` over an
// English text of a library, the transport or a server.
QString ErrorText(const std::exception &error, const QString &sentence, const QString &fallback);

// The underlying text of a failure, for under a sentence of the caller's own:
// a database error's engine text, the message and detail of another of the
// program's errors, a library's own text.
QString ErrorDetail(const std::exception &error);

// Whether a text is the program's own (it holds Cyrillic letters), not an
// English text of a library, the engine or a server.
bool IsRussianText(const QString &text);
