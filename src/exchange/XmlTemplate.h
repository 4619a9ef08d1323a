#pragma once

#include "data/DataPool.h"

#include <QStringList>

// The XML layout template engine. The template is an XML text whose root
// holds an element "text" (the message picture; backslash-n breaks a line)
// and an element "fields" with one child per field: attributes "name",
// "r1"/"c1" (1-based first row and column), "nr" (rows) and "nc" (columns).
// Each value overwrites its rows from its column.

// The width every picture line is widened by before values are placed.
constexpr int XmlTemplatePadding = 300;

// Fills a layout template from the stack. Puts "from" (client name and
// number), "to" (bank name) and "now" into the top pool first. Every output
// line ends with CR LF and has no trailing blanks. Throws TemplateError for a
// template that is not well-formed XML.
QString FillXmlTemplate(const QStringList &lines, TDataPoolStack &pools);
QString FillXmlTemplate(const QStringList &lines);
// Before a message to the bank is filled: throws MessageValueError when a
// field's value holds a key of the picture, "YZYZ" or "NNNN", or a line
// break while the field has one row; TemplateError for malformed XML.
void CheckXmlTemplateValues(const QStringList &lines, const TDataPoolStack &pools);
