// overlay_handlers.h: the one entry of the overlay's input. The window procedure decodes a message into
// an OverlayEvent and calls handle_event; the handler changes the record and acts only through the
// effects. The order in which toolbar, pop-ups, editors, selection and objects are consulted is fixed
// here, which is what keeps keys and clicks consistent.
#pragma once

#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

void handle_event(OverlayState& state, const OverlayEvent& event, OverlayEffects& fx);

// The fade-in: start_fade_in after the window was shown (alpha 0, timer 4; a refused timer ends the fade
// at once); finish_fade_in ends it (alpha 255, whole image repainted, activation posted) and is safe to
// call twice.
void start_fade_in(OverlayState& state, OverlayEffects& fx);
void finish_fade_in(OverlayState& state, OverlayEffects& fx);

// The session's outcome as teardown reads it: Cancelled when discarded, LongShot with its rectangle when
// one was requested, else Done.
OverlayOutcome outcome_of(const OverlayState& state);

// Ends the session once: Done (discard cleared) or Cancelled (discard set).
void close_as_done(OverlayState& state, OverlayEffects& fx);
void discard_and_close(OverlayState& state, OverlayEffects& fx);

}  // namespace velmora
