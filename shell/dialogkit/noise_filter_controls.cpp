/*
 * Binds the noise-filter controls to ProgramState fields through one shared control table: two
 * sliders with their text fields, the filter-type radio group starting at IDC_NOISE_TYPE_FIRST,
 * and the pseudo-median check box.
 */
#include "shell/dialogkit/noise_filter_controls.h"

#include "shell/program_state.h"

namespace {

constexpr BarSpec kBars[] = {
    {IDC_NOISE_EFFECT, IDC_NOISE_EFFECT_TEXT, 0, 100, 10, BarMap::kLinear, 1.0, BarText::kDouble, "%3.0lf %%",
     KIT_FIELD(ProgramState, Effect)},
    {IDC_NOISE_SIGMA, IDC_NOISE_SIGMA_TEXT, -50, 50, 10, BarMap::kLinear, 1.0, BarText::kSigmaFactor, "%5.3lf",
     KIT_FIELD(ProgramState, Sigmaradius)},
};
constexpr RadioSpec kRadios[] = {{IDC_NOISE_TYPE_FIRST, 10, 0, KIT_FIELD(ProgramState, Filtertype)}};
constexpr CheckSpec kChecks[] = {{IDC_NOISE_PSEUDOMEDIAN, KIT_FIELD(ProgramState, Pseudomedian), false}};

}  // namespace

const ControlTable kNoiseFilterControls = {kBars, kRadios, kChecks, {}};
