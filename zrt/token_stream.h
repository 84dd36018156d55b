// The cursor of one running body over its token list, with "$" macro
// splicing: the first visit of "$name" splices the tokens of the variable's
// text into the live list; later visits re-splice only when the text's CRC
// changed. Going backwards, a whole macro counts as nothing.
#pragma once

#include "zrt/token_list.h"
#include "zrt/vocabulary.h"

#include <string>

class CScriptFunction;
class CVariable;

// Macros spliced during the current statement of this thread.
extern constinit thread_local int t_zrtSplices;

// Where macro variables are looked up (the running body).
class CVariableScope
{
  public:
    virtual ~CVariableScope() = default;
    virtual CVariable* FindVariable(const std::string& name, bool sharedOnly) = 0;
};

class CTokenStream
{
  public:
    using Iterator = CTokenList::Iterator;

    explicit CTokenStream(CVariableScope* owner = nullptr);
    ~CTokenStream();
    CTokenStream(const CTokenStream&) = delete;
    CTokenStream& operator=(const CTokenStream&) = delete;

    // Holds a fresh list of the tokens of text and an end token; false when
    // the text does not tokenize.
    bool SetFromText(const std::string& text);
    bool SetFromFunction(CScriptFunction& fn);
    // Lets go of the list and holds nothing, as a new stream.
    void Reset();
    // Back to the first token of the list it holds, as holding it anew
    // would leave the stream.
    void Restart()
    {
        m_cursor = m_list->Tokens().begin();
        t_zrtSplices = 0;
    }

    CToken& Next()
    {
        // Plain tokens move on here; macros take the long way.
        if (m_cursor != Head() && m_cursor->type != kTokEnd) {
            const Iterator next = std::next(m_cursor);
            if (next != Head() &&
                (next->type & (kTokMacroSign | kTokMacroBegin | kTokMacroEnd)) == 0) {
                m_cursor = next;
                return *m_cursor;
            }
        }
        return NextSlow();
    }
    CToken& Prev();
    // True only when the list has no tokens at all.
    bool AtEnd() const { return m_list->Tokens().empty(); }
    // True when the cursor stands past the last token (Cur gives an empty
    // token there).
    bool PastEnd() const { return m_cursor == Head(); }

    CToken& Cur() { return m_cursor == Head() ? s_none : *m_cursor; }
    Iterator Cursor() const { return m_cursor; }
    void SetCursor(Iterator it) { m_cursor = it; }
    bool OnFirst() const { return m_cursor == m_list->Tokens().begin(); }
    CTokenList* List() const { return m_list; }

    // Starts the splice budget of a statement (see Splice).
    static void NewStatement() { t_zrtSplices = 0; }

    // The error dump text of the list with the cursor marker.
    std::string DumpText() const;

  private:
    Iterator Head() const { return m_list->Tokens().end(); }
    CToken& NextSlow();
    void Hold(CTokenList* list);
    // Splices the macro whose sign is under the cursor; the cursor ends on
    // the first spliced token (or on the token after the sign on failure).
    bool Splice();
    // Re-checks the macro whose begin token is under the cursor; the cursor
    // ends on the first token after the macro name.
    bool Recheck();
    std::string MacroText(const std::string& name, bool& found);

    static CToken s_none;
    CTokenList* m_list;
    CVariableScope* m_owner;
    Iterator m_cursor;
};
