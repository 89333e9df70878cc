// The engine output control behind ge_Output, for the library's own callers.
#ifndef VANTREL_OUTPUT_DISPLAY_H
#define VANTREL_OUTPUT_DISPLAY_H

namespace ge::output {

// ge_Output(word) for a workspace whose id was checked, without the check
// itself: a caller that reported a failure keeps its error text and status
// (the check would empty them). The statement's status.
int SwitchEngineOutput(int workspace, const char *word);

}  // namespace ge::output

#endif  // VANTREL_OUTPUT_DISPLAY_H
