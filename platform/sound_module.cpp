#include "platform/sound_module.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cstring>
#include <ostream>
#include <vector>

namespace platform
{

struct SoundModule::State {
    // libopenmpt writes load warnings to a stream; this one has no buffer and
    // swallows them. It is declared first so it outlives the module.
    std::ostream quietLog{nullptr};
    std::unique_ptr<openmpt::module> module;
};

SoundModule::SoundModule() : state_(std::make_unique<State>()) {}

SoundModule::~SoundModule() = default;

std::unique_ptr<SoundModule> SoundModule::Load(std::span<const std::uint8_t> bytes,
                                               std::string* error)
{
    std::unique_ptr<SoundModule> result(new SoundModule());
    // libopenmpt reports failures with exceptions; they stop here.
    try {
        result->state_->module =
            std::make_unique<openmpt::module>(bytes.data(), bytes.size(), result->state_->quietLog);
        // At the song's end (for us: its first backward jump) render nothing
        // more, instead of libopenmpt's default short fade-out.
        result->state_->module->ctl_set_text("play.at_end", "stop");
        result->state_->module->set_repeat_count(0);
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("unreadable module: ") + e.what();
        return nullptr;
    } catch (...) {
        if (error)
            *error = "unreadable module";
        return nullptr;
    }
    return result;
}

bool SoundModule::PrepareDecoder()
{
    // A four-channel module ("M.K."): no samples, one order, one empty
    // pattern of 64 rows.
    constexpr std::size_t kHeader = 20 + 31 * 30 + 2 + 128 + 4;
    std::vector<std::uint8_t> bytes(kHeader + 64 * 4 * 4, 0);
    bytes[950] = 1;    // song length in orders
    bytes[951] = 0x7F; // the usual restart byte
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    return Load(bytes, nullptr) != nullptr;
}

std::size_t SoundModule::Render(int rate, float* out, std::size_t frames)
{
    try {
        return state_->module->read_interleaved_stereo(rate, frames, out);
    } catch (...) {
        return 0;
    }
}

void SoundModule::Restart()
{
    try {
        state_->module->set_position_order_row(0, 0);
    } catch (...) {
    }
}

void SoundModule::SetStopAtBackwardJump(bool stop)
{
    try {
        state_->module->set_repeat_count(stop ? 0 : -1);
    } catch (...) {
    }
}

double SoundModule::DurationSeconds() const
{
    try {
        return state_->module->get_duration_seconds();
    } catch (...) {
        return 0.0;
    }
}

} // namespace platform
