#pragma once
// The state of the paste, kept between its steps (tests read it).
#include <QString>
#include <cstdint>

extern QString msClipboardText;    // the text being pasted
extern bool mbSamePackage;         // the text was copied in a form of the edited form's package
extern bool mbSameForm;            // ... in the edited form itself
extern int32_t mlGroupBase;        // the highest group index in use before the paste
extern int32_t mlOmodBase;         // the highest order number of any field slot before the paste
extern QString msFirstPastedKind;  // "<group>" or "<field>" once the first record is made
extern int32_t mlFirstPastedIndex;

// "group": the highest index of gaGroups in use; "nOmod": the highest order number of all field slots.
int32_t mCLIP_HighestIndex(const QString& kind);
// A group number or link of the text as it reads in the edited form; 0 stays 0.
int32_t mCLIP_ShiftGroupId(int32_t v);
// An order number or field link of the text as it reads in the edited form; 0 stays 0.
int32_t mCLIP_ShiftFieldId(int32_t v);

// Checks the text and reads it whole into the records the paste will make; why receives the
// reason when the text does not pass.
bool mCLIP_ParseClipboardText(const QString& text, QString& why);
