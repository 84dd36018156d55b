// The message display: one message picture at a time (the name of a caught
// bonus, a level message) at a fixed place on the screen for a given time,
// fading in and out. A better priority (a smaller number) replaces the
// picture shown at once; a worse one is refused while it is up.
//
// Threads: Show runs on the physics thread and drawing on the main thread,
// both under the scene lock, so the display needs no lock of its own.
#pragma once

#include "engine/drawable.h"

#include <memory>
#include <string>

class CClock;
class CTexture;

class CDisplay : public CDrawable
{
  public:
    static constexpr int kX = 914;
    static constexpr int kY = 115;
    static constexpr double kFade = 500.0;
    static constexpr double kMinDuration = 1000.0;

    static CDisplay& CreateInstance();
    static CDisplay& Instance();
    static void DestroyInstance();
    // On layer 2000, in the draw list from the start.
    CDisplay();
    ~CDisplay() override;
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // Shows a clone of the declared texture for `duration` ms (at least
    // 1000) from now, unless the picture up has a better priority. A picture
    // that replaces another starts without its fade-in. An unknown name logs
    // "- Display: cannot find texture\"%s\"" and changes nothing.
    void Show(const std::string& textureName, double duration, int priority);
    // Drops the picture.
    void Clear();
    // Drops the picture when the world has no level or its time is up;
    // otherwise draws it at (914, 115), fading over its first and last 500 ms.
    void Draw() override;

    int Priority() const { return m_priority; }
    const CTexture* Picture() const { return m_picture.get(); }
    double StartTime() const { return m_start; }
    double Duration() const { return m_duration; }
    // The alpha of the picture at the time (255 between the fades, at most
    // 245 during them).
    int AlphaAt(double now) const;
    // The game timer, unless a test gives a clock of its own.
    void SetClock(const CClock* clock) { m_clock = clock; }

  private:
    std::unique_ptr<CTexture> m_picture;
    int m_priority = -1;
    double m_start = 0.0;
    double m_duration = 0.0;
    const CClock* m_clock;
};
