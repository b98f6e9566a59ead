/*
 * Builds the exception, keeping its text in UTF-8 for what().
 */
#include "platform/zhqerror.h"

// m_what is made from the member, as the parameter has been moved from.
ZhqError::ZhqError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
{
}
