/*
 * Maps the engine's GUI callbacks onto Gui's frame start, frame end and state reset.
 */
#include "engine/gui/gui_module.hpp"

#include "engine/gui/gui.hpp"

namespace engine {

void GuiModule::onGuiBegin() { Gui::beginFrame(); }
void GuiModule::onGui() { Gui::endFrame(); }
void GuiModule::onComponentGui() { Gui::resetState(); }

}  // namespace engine
