/*
 * Moves a cursor over a token list and expands "$name" macros inside that list as the cursor
 * reaches them. A stream gets its list through Hold and gives its holder count back in Reset, in
 * the destructor or when the next list arrives. NextSlow does what the inline Next leaves over: it
 * calls Splice on a fresh macro sign and Recheck on a macro already spliced. Both read the
 * variable's text with MacroText, through the owner.
 */
#include "zrt/token_stream.h"

#include "zrt/engine.h"
#include "zrt/script_function.h"
#include "zrt/tokenizer.h"
#include "zrt/variable.h"
#include "zrt/vocabulary.h"

CToken CTokenStream::s_none;

namespace
{
// A macro whose text holds its own "$name" would splice again at every
// step of a search over it, growing the list without end inside one
// statement; splicing stops after this many per statement.
constexpr int kMaxSplicesPerStatement = 1000;
} // namespace

constinit thread_local int t_zrtSplices = 0;

namespace
{
// What a stream holds before it is given a body: one list for all, never
// released (a new body would otherwise allocate a list only to drop it).
CTokenList* EmptyList()
{
    static CTokenList* list = new CTokenList;
    return list;
}
} // namespace

CTokenStream::CTokenStream(CVariableScope* owner) : m_list(EmptyList()), m_owner(owner)
{
    m_cursor = m_list->Tokens().begin();
}

CTokenStream::~CTokenStream()
{
    // The shared empty list has a single holder, so a Release from one stream would delete it
    // under the others.
    if (m_list != EmptyList())
        m_list->Release();
}

void CTokenStream::Reset()
{
    if (m_list != EmptyList())
        m_list->Release();
    m_list = EmptyList();
    m_cursor = m_list->Tokens().begin();
}

// Takes over one holder of list without calling AddRef, so the caller must hand over a count that
// the stream may later release. It must be separate from the stream's present one, because the old
// list is released first.
void CTokenStream::Hold(CTokenList* list)
{
    if (m_list != EmptyList())
        m_list->Release();
    m_list = list;
    m_cursor = m_list->Tokens().begin();
    t_zrtSplices = 0;
}

bool CTokenStream::SetFromText(const std::string& text)
{
    auto* list = new CTokenList;
    CTokenSink sink(list->Tokens());
    CTokenizer tokenizer(text);
    const bool ok = tokenizer.Run(sink);
    // The end token is added even after a lexical error, because the list is held either way and
    // Next stops on this token.
    CToken end;
    end.type = kTokEnd;
    list->Tokens().push_back(std::move(end));
    list->Freeze();
    Hold(list);
    return ok;
}

bool CTokenStream::SetFromFunction(CScriptFunction& fn)
{
    Hold(fn.GetTokens());
    return true;
}

std::string CTokenStream::MacroText(const std::string& name, bool& found)
{
    CVariable* v = m_owner ? m_owner->FindVariable(name, false) : nullptr;
    if (!v) {
        ReportError("can't find macro variable: %s", name.c_str());
        found = false;
        return std::string();
    }
    found = true;
    return v->GetValue().AsString();
}

bool CTokenStream::Splice()
{
    const Iterator sign = m_cursor;
    Iterator name = std::next(sign);
    m_cursor = name;
    // The 1001st splice in a statement reports; later ones fail silently until the count is reset.
    if (++t_zrtSplices > kMaxSplicesPerStatement) {
        if (t_zrtSplices == kMaxSplicesPerStatement + 1)
            ReportError("macro expansion does not end!");
        return false;
    }
    if (name == Head() || name->type != kTokIdent) {
        ReportError("missing variable name after macro sign!");
        return false;
    }
    bool found = false;
    const std::string text = MacroText(name->text, found);
    if (!found)
        return false;
    // The sign is retyped in place, so the next visit goes to Recheck instead. With a holding "x
    // y", the tokens $ a + become begin, a, x, y, end, +, and the cursor ends on x.
    sign->type = kTokMacroBegin;
    sign->text = "`";
    name->type = kTokMacroName;
    name->value.i = TextCrc32(text);
    const Iterator after = std::next(name);
    CToken endTok;
    endTok.type = kTokMacroEnd;
    endTok.text = "'";
    // The end marker goes in first and the text's tokens are then inserted before it. Empty text
    // leaves it right after the name, and NextSlow steps over it.
    const Iterator macroEnd = m_list->Tokens().insert(after, std::move(endTok));
    if (!text.empty()) {
        CTokenSink sink(m_list->Tokens(), macroEnd);
        CTokenizer tokenizer(text);
        tokenizer.Run(sink);
    }
    m_cursor = std::next(name);
    return true;
}

bool CTokenStream::Recheck()
{
    const Iterator name = std::next(m_cursor);
    if (name == Head())
        return false;
    m_cursor = name;
    bool found = false;
    const std::string text = MacroText(name->text, found);
    if (!found)
        return false;
    const uint32_t crc = TextCrc32(text);
    if (crc != static_cast<uint32_t>(name->value.i)) {
        name->value.i = crc;
        // Nested macros have their own begin and end tokens, so the end that belongs to this macro
        // is where depth returns to 0.
        int depth = 1;
        Iterator it = std::next(name);
        for (;;) {
            if (it == Head()) {
                ReportError("passed end while searching for macro end sign!");
                return false;
            }
            if (it->type == kTokMacroBegin)
                ++depth;
            else if (it->type == kTokMacroEnd && --depth == 0)
                break;
            ++it;
        }
        // Erases the old text with any nested macros in it, but keeps the name, where the cursor
        // stands, and the end token, before which the new text goes.
        m_list->Tokens().erase(std::next(name), it);
        if (!text.empty()) {
            CTokenSink sink(m_list->Tokens(), it);
            CTokenizer tokenizer(text);
            tokenizer.Run(sink);
        }
    }
    m_cursor = std::next(name);
    return true;
}

CToken& CTokenStream::NextSlow()
{
    if (m_cursor == Head())
        return s_none;
    if (m_cursor->type != kTokEnd) {
        const Iterator next = std::next(m_cursor);
        if (next == Head())
            return *m_cursor;
        m_cursor = next;
    }
    if (m_cursor->type == kTokMacroSign) {
        if (!Splice())
            return Cur();
    } else if (m_cursor->type == kTokMacroBegin) {
        if (!Recheck())
            return Cur();
    }
    while (m_cursor != Head() && m_cursor->type == kTokMacroEnd) {
        const Iterator next = std::next(m_cursor);
        if (next == Head())
            break;
        m_cursor = next;
    }
    return Cur();
}

CToken& CTokenStream::Prev()
{
    auto& tokens = m_list->Tokens();
    if (m_cursor == tokens.begin() || tokens.empty())
        return Cur();
    const Iterator start = m_cursor;
    --m_cursor;
    // Example: in x, begin, a, p, q, end, y, stepping back from y meets the end marker, finds the
    // begin token, moves to the name a, and the last block below goes on to x. From p the name is
    // met directly.
    if (m_cursor->type == kTokMacroEnd) {
        int depth = 1;
        Iterator it = m_cursor;
        for (;;) {
            if (it == tokens.begin()) {
                ReportError("passed start while searching for macro begin sign!");
                m_cursor = start;
                return Cur();
            }
            --it;
            if (it->type == kTokMacroEnd)
                ++depth;
            else if (it->type == kTokMacroBegin && --depth == 0)
                break;
        }
        m_cursor = it;
        // Recheck moves the cursor, so it is set again from it, which stays valid because the
        // begin token and the name are not erased.
        Recheck();
        m_cursor = std::next(it); // the macro name
    }
    if (m_cursor->type == kTokMacroSign && m_cursor != tokens.begin())
        --m_cursor;
    if (m_cursor->type == kTokMacroName) {
        --m_cursor; // the begin token
        if (m_cursor == tokens.begin()) {
            ReportError("passes start while searching for previous token!");
            return Cur();
        }
        --m_cursor;
    }
    return Cur();
}

std::string CTokenStream::DumpText() const
{
    std::string out =
        "\n************************ ERROR DUMP ********************************************\n";
    std::string quoted;
    for (auto it = m_list->Tokens().begin(); it != m_list->Tokens().end(); ++it) {
        // No marker is written when the cursor is past the last token, since the loop does not
        // visit that position.
        if (it == m_cursor)
            out += "\n+++===>>> Current iterator position <<<===+++\n";
        if (it->type == kTokString) {
            QuoteString(it->text, quoted);
            out += quoted;
        } else {
            out += it->text;
        }
        out += ' ';
        if (it->type == kTokPunct &&
            (it->Code() == kPunLBrace || it->Code() == kPunRBrace || it->Code() == kPunSemicolon))
            out += '\n';
    }
    out += '\n';
    out.append(80, '*');
    out += '\n';
    return out;
}
