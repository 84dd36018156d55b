// Token records and the reference-counted token list that bodies running the
// same script function share.
#pragma once

#include <cstdint>
#include <list>
#include <string>

struct CToken {
    int type = 0;
    std::string text;
    // Literal value (int or double) or the code of a punctuation, operator or
    // keyword token; for a macro name the CRC of the text last spliced in.
    union {
        int64_t i;
        double d;
    } value{0};

    int Code() const { return static_cast<int>(value.i); }
    void SetInt(int32_t v) { value.i = v; }
};

// A doubly linked list of tokens (std::list: end() is the head sentinel) and
// the number of holders. A new list has one holder; the last Release deletes
// it.
class CTokenList
{
  public:
    using Iterator = std::list<CToken>::iterator;

    CTokenList() = default;
    ~CTokenList();
    CTokenList(const CTokenList&) = delete;
    CTokenList& operator=(const CTokenList&) = delete;

    void AddRef() { ++m_refs; }
    // Drops one holder; deletes the list when none is left.
    void Release();
    int RefCount() const { return m_refs; }

    std::list<CToken>& Tokens() { return m_tokens; }
    const std::list<CToken>& Tokens() const { return m_tokens; }

  private:
    std::list<CToken> m_tokens;
    int m_refs = 1;
};

// Where the tokenizer puts tokens: before a position of a list, so that
// tokens keep source order and can be spliced into the middle of a list.
class CTokenSink
{
  public:
    CTokenSink(std::list<CToken>& list, std::list<CToken>::iterator pos) : m_list(list), m_pos(pos)
    {
    }
    explicit CTokenSink(std::list<CToken>& list) : m_list(list), m_pos(list.end()) {}
    void Add(CToken&& token) { m_list.insert(m_pos, std::move(token)); }

  private:
    std::list<CToken>& m_list;
    std::list<CToken>::iterator m_pos;
};
