#pragma once

#include <QString>
#include <exception>

// How the exchange words its failures, in the log, in the message box and on
// the command line alike: a Russian sentence first, then, after
// "Подробности:", the underlying text of the database engine, the transport
// or the bank's server (English as they give it).

// The sentence for a service that cannot be reached at the start.
QString ConnectionErrorText();

// A bare text: the program's own (Russian) message as it is; an English text
// of the transport or the server ("HTTP status 500", "Could not resolve
// host") under the exchange's sentence, as its detail.
QString ExchangeErrorText(const QString &text);

// An error that ended a step, a message or the start of a session: a
// database error under "Ошибка при работе с базой данных." (a lost server
// connection under its own sentence), an error of the program's own under its
// message, a transport or server error under the exchange's sentence.
QString SessionErrorText(const std::exception &error);
