// What the swarm checks at a quiet moment, each check adding a line per fault it finds:
//   checkStore     the library's store holds what a fresh discovery of the machine finds, less
//                  the windows the tracker keeps on purpose (closed while their application
//                  was hidden or they were minimised, or near a sleep; see History); a fresh
//                  discovery that waits on an application (one the swarm took for answering
//                  did not answer) is a fault of the swarm's own, and nothing is compared;
//   checkPanel     a shown panel holds a card for exactly the hovered group's windows that the
//                  panel lists (still there, in the fresh discovery, passing the window lists'
//                  filters), in the tile's order, and no card of a window that is gone;
//   checkDefaults  the defaults file parses, and a model reading it again answers every
//                  setting as the application's model does.
//   checkLargePreview  a shown large preview lies over the frame of the window record it
//                  shows, turned into the framework's coordinates with the first screen's
//                  height, and that is its window's current frame unless the window's frame
//                  changed since the preview may have taken the record (it follows a move
//                  only when the pointer enters the card again).
// A check that cannot apply now (the library not started, an application not answering, the
// grant missing) passes.
#pragma once

#include <string>
#include <vector>

namespace swarm {

class Swarm;

void checkStore(Swarm& swarm, std::vector<std::string>& faults);
void checkPanel(Swarm& swarm, std::vector<std::string>& faults);
void checkDefaults(Swarm& swarm, std::vector<std::string>& faults);
void checkLargePreview(Swarm& swarm, std::vector<std::string>& faults);

}  // namespace swarm
