// Script functions: stored as normalised source text and tokenized when a
// body first needs them. Bodies share one token list unless the function
// holds "$" macros, which rewrite the list in place (each body then gets a
// private copy). CFunctionScanner cuts a source text into functions.
#pragma once

#include "zrt/token_list.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CZrtEngine;

class CScriptFunction
{
  public:
    CScriptFunction();
    CScriptFunction(std::string name, std::string text);
    // Copies name and text; parameters and cache start empty.
    CScriptFunction(const CScriptFunction& other);
    CScriptFunction& operator=(const CScriptFunction&) = delete;
    ~CScriptFunction();

    const std::string& Name() const { return m_name; }
    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);
    const std::vector<std::string>& Parameters() const { return m_parameters; }
    void SetParameters(const std::vector<std::string>& params);
    // A number that no other list of parameters of any function ever had:
    // equal numbers mean the same parameter names.
    uint64_t ParametersStamp() const { return m_paramsStamp; }

    // A token list with one count held for the caller: the shared list, or a
    // private copy when the text has macros. Re-tokenizes only when the
    // text's CRC changed.
    CTokenList* GetTokens();
    // True when list is what GetTokens would give now (the shared list, with
    // the text unchanged), so that a holder of list need not take it again.
    bool IsCurrentList(const CTokenList* list) const
    {
        return list == m_shared && !m_dirty && !m_hasMacros;
    }

  private:
    std::string m_text;
    std::string m_name;
    std::vector<std::string> m_parameters;
    uint64_t m_paramsStamp;
    std::list<CToken> m_cache;
    uint32_t m_cacheCrc = 0;
    bool m_dirty = false;
    bool m_hasMacros = false;
    CTokenList* m_shared;
};

class CFunctionScanner
{
  public:
    explicit CFunctionScanner(CZrtEngine& engine) : m_engine(engine) {}

    // Tokenizes text and declares every "function [startup] name [(params)]
    // { body }" in it. False at the first error; functions declared before it
    // stay. Startup functions are collected, not posted: the caller posts them
    // once it has released the process lock (see TakeStartupNames).
    bool ScanDeclarations(const std::string& text);
    std::vector<std::string> TakeStartupNames();

  private:
    CZrtEngine& m_engine;
    std::list<CToken> m_tokens;
    std::vector<std::string> m_startups;
};
