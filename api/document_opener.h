// Opening addresses and documents with the user's own program, the one way
// the script functions hand anything to the outside. Tests put a recorder in
// place of the platform's opener.
#pragma once

#include <string>

using DocumentOpener = bool (*)(const std::string& document);

// The opener in use (the platform's document opener unless replaced).
bool OpenWithUserProgram(const std::string& document);
// Replaces the opener; null puts the platform's back.
void SetDocumentOpener(DocumentOpener opener);

// True for an http or https address without blanks or control characters.
bool IsWebAddress(const std::string& address);
