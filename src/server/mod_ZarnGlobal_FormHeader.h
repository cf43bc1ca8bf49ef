#pragma once
// What the editor asks about the form being edited and about its domains, and the form header: the
// session, main table, form type and script the server holds for the form named on the command line
// (or picked in the server's form zoom when the command line names none).
#include <QString>
#include <cstdint>
#include <optional>

#include "server/mod_Calvoro_Lookups.h"  // DesignReadFailure

// The form's session and what the server keeps of it. Fixed-width texts hold exactly their width.
extern QString gsSessionCode;   // 8: the form code without its last character
extern bool gbFormTypeChecked;  // the server's form-type check succeeded for the form
extern QString gsSessionVersion;
extern QString gsSessionRelease;        // 2
extern QString gsSessionCustomization;  // 4
extern QString gsScriptModule;          // 3: the program script of the form's session
extern QString gsScriptName;            // 9
// The main table's parts.
extern QString gsMainTablePackage;  // 2
extern QString gsMainTableModule;   // 3
extern QString gsMainTableNumber;   // 3
// Version, release and customization of the main table's definition (4, 2, 4); empty until the
// table-field picker or a command has asked the server for them.
extern QString gsMainTableVersion;
extern QString gsMainTableRelease;
extern QString gsMainTableCustomization;

// Completes the form identity from the server; picks a form first when the command line names no
// module. Runs once at start-up, after the table layouts are registered.
void gZGLOB_LoadFormHeader();
// The first read of the form header (check.form.type, get.session.info, get.session.vrc) that failed
// since it was last loaded: the server's error, or a return value that is no number, with what the server
// said; nullopt when each answered. A failed read gives nothing: what it would have told (the form type,
// the main table, which decide what new groups and picked fields store) stays as the command line gave
// it, and the design read with it is refused as for any failed read of the design (gDD_bDesignReadsWhole).
const std::optional<DesignReadFailure>& gZGLOB_FormHeaderReadFailure();

// Writes the form identity into a record of layout qxlmd300 (the start record of the form zoom),
// column by column, keeping what the record holds around each column.
void gZGLOB_SetFormKeyInBuf(QString& buffer);

// Forms of type 1 or 5 with a main table have both views, single and multi occurrence; every other
// form has one.
bool gZGLOB_IsOneViewForm();
bool gZGLOB_IsType4Form();
// A domain's data type with its size, e.g. "Amount (5,2)"; empty for an index outside the domains and
// for a domain that gives no values (domainGivingValuesAt), whose type and size no field takes.
QString gZGLOB_DomainDisplayText(int16_t domainIndex);

// Back to a fresh run (tests).
void gZGLOB_ResetFormHeader();
