// The main flows in WebKitGTK, Safari's engine (WebKitWebDriver and MiniBrowser).
import { ENGINES } from './engines.mjs';
import { engineFlows } from './flows.mjs';

engineFlows(ENGINES.webkit);
