/*
 * Turns source text into script functions and gives running bodies their token lists. The scanner
 * cuts each declaration out of a text, rebuilds its body as a string and hands the function to the
 * engine; nothing of the body is kept as tokens at that point. Changing a function's text only
 * marks it, and the next GetTokens does the work. Lists are counted, so a body can finish on an
 * old list after the text has changed.
 */
#include "zrt/script_function.h"

#include "zrt/engine.h"
#include "zrt/tokenizer.h"
#include "zrt/vocabulary.h"

#include <atomic>
#include <memory>

namespace
{
// The first stamp is 1, so 0 is free to mean none. Relaxed order is enough because only the
// uniqueness of the number matters.
uint64_t NextParametersStamp()
{
    static std::atomic<uint64_t> stamp{0};
    return stamp.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

CScriptFunction::CScriptFunction() : m_paramsStamp(NextParametersStamp()), m_shared(new CTokenList)
{
}

CScriptFunction::CScriptFunction(std::string name, std::string text)
    : m_text(std::move(text)), m_name(std::move(name)), m_paramsStamp(NextParametersStamp()),
      m_dirty(true), m_shared(new CTokenList)
{
}

CScriptFunction::CScriptFunction(const CScriptFunction& other)
    : m_text(other.m_text), m_name(other.m_name), m_paramsStamp(NextParametersStamp()),
      m_dirty(true), m_shared(new CTokenList)
{
}

CScriptFunction::~CScriptFunction()
{
    // Gives up the function's own count only; a body that still holds the list keeps it alive.
    m_shared->Release();
}

void CScriptFunction::SetParameters(const std::vector<std::string>& params)
{
    m_parameters = params;
    // Renewed even when the names are the same as before, so a holder of the old stamp has to look
    // at them again.
    m_paramsStamp = NextParametersStamp();
}

void CScriptFunction::SetText(const std::string& text)
{
    m_text = text;
    m_dirty = true;
}

// Tokenizes at most once for each change of text, then hands out a list that the caller must
// release.
CTokenList* CScriptFunction::GetTokens()
{
    if (m_dirty) {
        m_dirty = false;
        const uint32_t crc = TextCrc32(m_text);
        // Setting another text and then the first one again before a body asks costs only the CRC,
        // and the current list stays in use.
        if (crc != m_cacheCrc) {
            m_cacheCrc = crc;
            m_cache.clear();
            CTokenSink sink(m_cache);
            CTokenizer tokenizer(m_text);
            tokenizer.Run(sink);
            CToken end;
            // The explicit end token is where a running body and its downward searches stop.
            end.type = kTokEnd;
            m_cache.push_back(std::move(end));
            m_hasMacros = false;
            for (const CToken& t : m_cache) {
                if (t.type == kTokMacroSign) {
                    m_hasMacros = true;
                    break;
                }
            }
            // Bodies running the old list keep it until they end.
            m_shared->Release();
            m_shared = new CTokenList;
            // With macros the new shared list stays empty, and each call copies m_cache instead.
            if (!m_hasMacros) {
                m_shared->Tokens() = m_cache;
                // Frozen only once filled: jumps and prepared forms are kept in the tokens and
                // point into this list, so its contents must not change afterwards.
                m_shared->Freeze();
                m_shared->SetPreparable();
            }
        }
    }
    if (m_hasMacros) {
        // Neither frozen nor preparable, since macros may rewrite it. Its first count belongs to
        // the caller, so no AddRef is needed.
        auto* list = new CTokenList;
        list->Tokens() = m_cache;
        return list;
    }
    m_shared->AddRef();
    return m_shared;
}

// Walks the tokens once. Whatever stands between declarations is skipped without a message, and a
// "function" keyword inside a body is just part of that body.
bool CFunctionScanner::ScanDeclarations(const std::string& text)
{
    m_tokens.clear();
    CTokenSink sink(m_tokens);
    CTokenizer tokenizer(text);
    if (!tokenizer.Run(sink))
        return false;
    auto it = m_tokens.begin();
    const auto end = m_tokens.end();
    while (it != end) {
        if (!(it->type == kTokKeyword && it->Code() == kKwFunction)) {
            ++it;
            continue;
        }
        ++it;
        bool startup = false;
        if (it != end && it->type == kTokKeyword && it->Code() == kKwStartup) {
            startup = true;
            ++it;
        }
        if (it == end || it->type != kTokIdent) {
            ReportError("awaiting a name after \"function\" keyword!");
            return false;
        }
        const std::string name = it->text;
        ++it;
        std::vector<std::string> params;
        if (it != end && it->type == kTokPunct && it->Code() == kPunLParen) {
            ++it;
            // A name must be followed by a comma for another to be read: "(a, b)" gives two names,
            // "(a b)" fails at b, and "(a, b,)" passes because the loop ends at the parenthesis.
            while (it != end && it->type == kTokIdent) {
                params.push_back(it->text);
                ++it;
                if (it != end && it->type == kTokOperator && it->Code() == kOpComma)
                    ++it;
                else
                    break;
            }
            if (it == end || it->type != kTokPunct || it->Code() != kPunRParen) {
                ReportError("awaiting a \")\" after param names!");
                return false;
            }
            ++it;
        }
        if (it == end || it->type != kTokPunct || it->Code() != kPunLBrace) {
            ReportError("awaiting a \"{\" after function declaration!");
            return false;
        }
        ++it;
        // The opening brace is already counted. For "{ if (x) { y; } }" the depth goes 1, 2, 1, 0,
        // and the brace that brings it to 0 is left out of the body. Braces inside string literals
        // are string tokens and do not count.
        int depth = 1;
        std::string body;
        std::string quoted;
        for (;;) {
            if (it == end) {
                ReportError("end of source while searching for function end!");
                return false;
            }
            if (it->type == kTokPunct) {
                if (it->Code() == kPunLBrace)
                    ++depth;
                else if (it->Code() == kPunRBrace && --depth == 0)
                    break;
            }
            if (it->type == kTokString) {
                // Backslashes are doubled so that the stored text tokenizes
                // back to the same literal.
                QuoteString(it->text, quoted, true);
                body += quoted;
            } else {
                body += it->text;
            }
            // Keeps neighbouring tokens apart, so that "int x" does not come back as one name.
            body += ' ';
            ++it;
        }
        ++it; // past the closing brace
        // Reached only with a complete body, so a broken declaration leaves an earlier function of
        // that name in place. Within one text the last declaration of a name wins.
        m_engine.DeleteFunction(name);
        auto fn = std::make_unique<CScriptFunction>(name, std::move(body));
        // Set before the engine takes ownership, since fn is empty after the move.
        fn->SetParameters(params);
        m_engine.AddFunction(std::move(fn));
        if (startup)
            m_startups.push_back(name);
    }
    return true;
}

// The swap empties the member, so each collected name is handed out once. Names add up over
// several scans until taken, including those found before a scan failed.
std::vector<std::string> CFunctionScanner::TakeStartupNames()
{
    std::vector<std::string> names;
    names.swap(m_startups);
    return names;
}
