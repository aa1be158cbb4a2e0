// What an end-to-end test file imports: the shared test support (tests/support) and the
// e2e modules beside this one, under one name. The program's paths come from ctest.
import { BIN, PROBE } from '../support/program.mjs';
import { XWIN } from '../support/x.mjs';

if (!BIN || !PROBE || !XWIN)
  throw new Error('run under ctest: TALLIMORE_BIN, TALLIMORE_PROBE and TALLIMORE_XWIN must be set');

export const DRAG_SOURCE = process.env.TALLIMORE_DRAG_SOURCE;

export { WAIT_MS, until } from '../support/until.mjs';
export { tempHome } from '../support/home.mjs';
export { children } from '../support/proc.mjs';
export { APP_ID, App, BIN, PROBE, TITLE, knock } from '../support/program.mjs';
export {
  SCREEN,
  XWIN,
  click,
  closeWindow,
  findWindows,
  focusedWindow,
  geometry,
  property,
  replaceText,
  startDisplay,
  tool,
  untilNoWindow,
  untilPageDrawn,
  viewable,
} from '../support/x.mjs';
export {
  sharedScreenAndHome,
  startLoaded,
  startProbe,
  startReal,
  untilLoaded,
  withProgram,
} from '../support/fixture.mjs';
export { FAKE_PORTAL, startPortal } from './portal.mjs';
export { expectRefusal } from './refusal.mjs';
export {
  ELEC,
  centreOf,
  clickOn,
  electricityRate,
  quarter,
  storedCount,
  storedRates,
  fingerprint,
  typeElectricityRate,
  untilAnswer,
  untilPage,
  untilRatesWritten,
} from './page.mjs';
