#include "zrt/token_list.h"

#include "zrt/engine.h"
#include "zrt/prepared.h"
#include "zrt/vocabulary.h"

CTokenList::~CTokenList()
{
    // A guard: the release rule never destroys a list that is still held.
    if (m_refs != 0)
        ReportError("fatal: destructing object with non-zero ref count!!!");
    for (CPrepared* p : m_prepared)
        delete p;
}

void CTokenList::Release()
{
    if (--m_refs == 0)
        delete this;
}

void CTokenList::Freeze()
{
    m_frozen = true;
    for (const CToken& t : m_tokens) {
        if (t.type == kTokMacroSign || t.type == kTokMacroBegin) {
            m_frozen = false;
            return;
        }
    }
}
