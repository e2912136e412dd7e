import { openGame, startRig, isStudy, isTrial, waitForView, readScreen, PHONE } from './game.mjs';
const rig = await startRig();
const shots = async (page, name) => {
  for (const v of [{width:390,height:844},{width:844,height:390},{width:1024,height:768},{width:1440,height:900}]) {
    await page.setViewportSize(v); await page.waitForTimeout(150); await page.screenshot({ path: `/tmp/pg/${name}-${v.width}.png` });
  }
};
const { page, context, problems } = await openGame(rig, { viewport: PHONE, hasTouch: true });
await page.waitForTimeout(700);
await shots(page, 'menu');
await page.setViewportSize(PHONE);
await page.click('#start');
await waitForView(page, isStudy, 'study');
await page.waitForTimeout(700);
await shots(page, 'study');
await page.setViewportSize(PHONE);
await page.waitForTimeout(300);
await page.tap('#column-proceed');
let v = await waitForView(page, isTrial, 'trial');
await page.waitForTimeout(700);
await shots(page, 'trial');
await page.setViewportSize(PHONE);
await page.waitForTimeout(300);
await page.tap('#column-options button >> nth=1');
await waitForView(page, (x) => x.toast !== '', 'toast');
await page.evaluate(() => Module.pauseMainLoop());
await shots(page, 'feedback');
await page.evaluate(() => Module.resumeMainLoop());
console.log(JSON.stringify(await readScreen(page)));
console.log(problems);
await context.close(); await rig.close();
