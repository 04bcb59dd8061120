/*
 * Builds the shared audio first, then passes it by reference to both tools. The polish tool also
 * gets the operations, page reload and file chooser; the recognition tool gets only the
 * operations.
 */
#include "controlcenter/comparison/LXCCComparisonTools.h"

namespace {

LXCCPolishComparisonTool::Environment polishEnvironment(const LXCCComparisonTools::Environment &environment) {
    LXCCPolishComparisonTool::Environment polish;
    polish.operations = environment.operations;
    polish.reloadPage = environment.reloadPage;
    polish.chooseAudioFile = environment.chooseAudioFile;
    return polish;
}

} // namespace

LXCCComparisonTools::LXCCComparisonTools(Environment environment)
    : audio_(std::move(environment.makeAudioInput)), polish_(audio_, polishEnvironment(environment)),
      recognition_(audio_, environment.operations) {}
