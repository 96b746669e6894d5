#pragma once
// Makes the gauge components usable from scene and template files:
//   SpeedometerUI (every setting; textures and the skin by resource name),
//   SpeedometerControl, SpeedometerUITest, SpeedometerUITest3Way, SpeedometerUIVehicleConnector.
namespace velmorine {
void registerGaugeComponents();
}
