// The controls of the [Noisefilter] settings (type, pseudo-median, strength,
// sigma threshold), shared by the noise-filter set-up of the stacking
// pre-treatment and the noise page of the filter dialog.
#pragma once

#include "shell/dialogkit/control_values.h"
#include "shell/dialogkit/noise_filter_ids.h"

extern const ControlTable kNoiseFilterControls;
