// The game's texts as a device with touch alone shows them: a hint that names
// Space or Esc tells a phone's owner to press keys they do not have. Pure, no DOM.

// The game's own sentences, each with the same advice in words of touching.
export const TOUCH_WORDING = new Map([
  ['다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.', '다음 단계 버튼을 누르면 계속 진행합니다.'],
  ['버튼이나 스페이스바로 마무리 화면으로 넘어갑니다.', '버튼을 누르면 마무리 화면으로 넘어갑니다.'],
  ['메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.', '메인으로 돌아가기 버튼을 누르면 빠져나옵니다.'],
  ['다 외우셨으면 화면을 누르거나 스페이스를 누르세요.', '다 외우셨으면 화면을 눌러 주세요.'],
  ['- 다 보셨으면 화면을 누르거나 스페이스를 누르세요.', '- 다 보셨으면 화면을 눌러 주세요.'],
]);

// Words that only make sense with a keyboard at hand.
export const KEY_WORDS = /스페이스|엔터|키보드|Esc|ESC|\bI 키|(^|\s)키로/;

export function touchText(text) {
  return TOUCH_WORDING.has(text) ? TOUCH_WORDING.get(text) : text;
}

// A view (see payload.js) with every text a player reads in its touch wording.
export function touchView(view) {
  return {
    ...view,
    modalBody: touchText(view.modalBody),
    modalLines: view.modalLines.map(touchText),
    contentBlocks: view.contentBlocks.map((b) => (TOUCH_WORDING.has(b.text) ? { ...b, text: touchText(b.text) } : b)),
  };
}
