// The kinds of step the swarm draws: what the machine does (applications launching and quitting,
// windows opening, closing, moving, changing, Spaces, sleep, the screen lock, applications that
// stop answering, captures that fail, grants) and what the person does (the pointer on the
// strip, the panel and its cards; settings; the onboarding window).
//
// A new kind of step is one function `bool name(Swarm&)` in SwarmSteps.cpp and one row of
// `kSteps` there: it draws its arguments from the swarm (pick, chance, any), notes one line of
// script, acts, and answers false when it cannot apply now (nothing to act on), so that another
// kind is drawn. Pointer steps go through `pointerStep`, which notes the tile order of a panel
// that the step shows.
#pragma once

namespace swarm {

class Swarm;

// Draws a kind of step by weight and plays it; draws again (a few times) when it cannot apply.
void playStep(Swarm& swarm);

}  // namespace swarm
