/*
 * Hands documents to a replaceable opener, or to the platform's when none is set, and recognises
 * web addresses by their text.
 */
#include "api/document_opener.h"

#include "platform/process_spawn.h"

#include <atomic>
#include <cctype>

namespace
{
std::atomic<DocumentOpener> g_opener{nullptr};

// Only the text is folded to lower case, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}
} // namespace

bool OpenWithUserProgram(const std::string& document)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it.
    if (DocumentOpener opener = g_opener.load())
        return opener(document);
    return platform::OpenDocument(document);
}

void SetDocumentOpener(DocumentOpener opener)
{
    g_opener = opener;
}

bool IsWebAddress(const std::string& address)
{
    size_t rest;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (address.size() == rest)
        return false;
    for (unsigned char c : address) {
        if (c <= 32 || c == 127)
            return false;
    }
    return true;
}
