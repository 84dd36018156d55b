// The one-pass scanner that turns source text into tokens.
#pragma once

#include "zrt/token_list.h"

#include <string_view>

class CTokenizer
{
  public:
    // Binds the text; it must stay unchanged while the tokenizer runs.
    explicit CTokenizer(std::string_view text) : m_text(text) {}

    // Scans the whole text into the sink; false after a lexical error (the
    // message has been reported; tokens scanned before it stay).
    bool Run(CTokenSink& sink);
    // Scans and adds at most one token; false when the text is exhausted, at
    // a NUL byte, or after an error.
    bool ScanToken(CTokenSink& sink);

  private:
    bool ScanNumber(CTokenSink& sink);
    bool ScanString(CTokenSink& sink);

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
    bool m_error = false;
};
