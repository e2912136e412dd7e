import { openGame, startRig } from './game.mjs';
const rig = await startRig();
const { page, context } = await openGame(rig, { viewport: {width:844,height:390} });
await page.waitForTimeout(2500);
await page.screenshot({ path: '/tmp/pg/menu2-844.png' });
console.log(await page.evaluate(() => { const m = document.getElementById('menu'); return [m.scrollHeight, m.clientHeight]; }));
await context.close(); await rig.close();
