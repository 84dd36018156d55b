#include "zrt/token_list.h"

#include "zrt/engine.h"

CTokenList::~CTokenList()
{
    // A guard: the release rule never destroys a list that is still held.
    if (m_refs != 0)
        ReportError("fatal: destructing object with non-zero ref count!!!");
}

void CTokenList::Release()
{
    if (--m_refs == 0)
        delete this;
}
