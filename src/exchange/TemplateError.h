#pragma once

#include "data/AppError.h"

#include <QString>

// A message template that cannot be read or used: a malformed layout
// template, an unreadable template file. Carries a text naming what and where.
class TemplateError : public AppError
{
public:
    using AppError::AppError;
};
