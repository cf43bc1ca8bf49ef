#pragma once
// What the editor asks about the form being edited and about its domains.
#include <QString>
#include <cstdint>

// Forms of type 1 or 5 with a main table have both views, single and multi occurrence; every other
// form has one.
bool gZGLOB_IsOneViewForm();
bool gZGLOB_IsType4Form();
// A domain's data type with its size, e.g. "Amount (5,2)"; empty for an index outside the domains.
QString gZGLOB_DomainDisplayText(int16_t domainIndex);
